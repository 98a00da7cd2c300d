#include "kit/dialogs/edit_until_saved.h"

#include <utility>

namespace kit {

namespace {

QCoro::Task<bool> saveAndSay(EditorSave save, SaveFailureSink said, QVariant value)
{
    const std::optional<QString> failure = co_await save(std::move(value));
    if (!failure)
        co_return true;
    if (said)
        said(*failure);
    co_return false;
}

} // namespace

QCoro::Task<QVariant> showEditorUntilSaved(QWidget *context, AppDialogBuilder builder, EditorSave save,
                                           SaveFailureSink said)
{
    AppDialogBuilder editor = [builder = std::move(builder), save = std::move(save),
                               said = std::move(said)](AppDialogRoute &route) {
        QWidget *page = builder ? builder(route) : nullptr;
        if (save)
            route.setSubmitCheck(
                [save, said](QVariant value) { return saveAndSay(save, said, std::move(value)); });
        return page;
    };
    const QVariant saved = co_await showAppDialog(context, std::move(editor));
    co_return saved;
}

} // namespace kit
