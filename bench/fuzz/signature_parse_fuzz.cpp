// A stored signature as the editor and compose read it; a model read back must survive its
// own stored form.
#include "features/settings/domain/signature_model.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<SignatureModel> model = SignatureModel::parse(text)) {
        (void)model->renderHtml();
        if (SignatureModel::parse(model->toHtml()) != model)
            std::abort();
    }
    return 0;
}
