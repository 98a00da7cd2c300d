#include "features/messages/presentation/compose/compose_signature.h"

#include "features/messages/domain/compose_prefill.h"
#include "features/settings/domain/signature_model.h"
#include "kit/richtext/mail_html.h"

namespace compose {

std::optional<PreparedSignature> prepareSignature(const QString &storedHtml)
{
    // A signature built in the editor carries its form as JSON in a leading comment: mail gets
    // its rendered HTML only, never that comment.
    const std::optional<SignatureModel> model = SignatureModel::parse(storedHtml);
    const QString signatureHtml = model ? model->renderHtml() : storedHtml;
    if (signatureHtml.trimmed().isEmpty())
        return std::nullopt;
    QString text = ComposePrefill::htmlToPlainText(signatureHtml).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.startsWith(QStringLiteral("--")))
        text = QStringLiteral("-- \n") + text;
    return PreparedSignature{text, signatureHtml};
}

void SignatureRange::apply(const kit::richtext::Delta &change)
{
    if (!isTracked())
        return;
    const qsizetype end = start_ + length_;
    qsizetype at = 0; // position in the document before the change
    qsizetype shift = 0;
    for (const kit::richtext::DeltaOp &op : change.ops()) {
        if (at > end)
            break;
        if (op.isRetain()) {
            // Formatting inside the signature is not a change of its text.
            at += op.length();
        } else if (op.isDelete()) {
            const qsizetype from = at;
            const qsizetype to = at + op.length();
            if (to <= start_) {
                shift -= op.length();
            } else if (from < end) {
                clear();
                return;
            }
            at = to;
        } else {
            // An insert lands at `at`: before the range, or strictly inside it.
            if (at <= start_)
                shift += op.length();
            else if (at < end) {
                clear();
                return;
            }
        }
    }
    start_ += shift;
}

std::optional<QString> SignatureRange::html(const kit::richtext::RichDocument &document,
                                            const QString &signatureHtml) const
{
    if (!isTracked() || start_ + length_ > document.length())
        return kit::richtext::quillDocumentToHtml(document);
    kit::richtext::RichDocument copy = document;
    copy.apply(kit::richtext::Delta().retain(start_).remove(length_));
    return kit::richtext::quillDocumentToHtml(copy).value_or(QString()) + signatureHtml;
}

} // namespace compose
