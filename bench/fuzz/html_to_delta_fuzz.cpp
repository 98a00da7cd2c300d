// HTML (a reopened draft, pasted text) read into a rich-text document and written back as mail
// HTML. Besides not crashing, what we write must read back to the same HTML: a draft that is
// saved, reopened and saved again does not change.
#include "kit/richtext/html_to_delta.h"
#include "kit/richtext/mail_html.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kit::richtext;
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString first = quillDocumentToHtml(htmlToQuillDocument(html)).value_or(QString());
    const QString second = quillDocumentToHtml(htmlToQuillDocument(first)).value_or(QString());
    if (first != second) {
        fprintf(stderr, "unstable:\n%s\n%s\n", first.toUtf8().constData(), second.toUtf8().constData());
        abort();
    }
    return 0;
}
