/*
 * Keeps a pane's layout as JSON text in a preferences store that is looked up again at each load
 * and each save. A load reads the text and hands it to the parser; text the parser refuses is
 * overwritten with the default layout before the default is returned. Both coroutines catch
 * whatever the store throws and log it, which is how they keep the interface's promise never to
 * fail.
 */
#include "core/layout/file_sidebar_layout_store.h"

#include "kit/exception_text.h"
#include "kit/preferences/preferences.h"
#include "kit/preferences/settings_preferences.h"
#include "kit/service_registry.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSidebarLayout, "SidebarLayoutStore")

} // namespace

FileSidebarLayoutStore::FileSidebarLayoutStore(QString key, std::shared_ptr<kit::Preferences> preferences)
    : key_(std::move(key)), preferences_(std::move(preferences))
{}

// The store given at construction wins, then the registered one, then one shared by the process.
// The registry is asked at each call, so a store registered after construction is still picked up.
std::shared_ptr<kit::Preferences> FileSidebarLayoutStore::preferences() const
{
    if (preferences_)
        return preferences_;
    if (auto registered = kit::diOrNull<kit::Preferences>())
        return registered;
    // The same INI file as every other local preference of the process.
    static const auto shared = std::make_shared<kit::SettingsPreferences>();
    return shared;
}

std::optional<SidebarLayout> FileSidebarLayoutStore::parse(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON that is not an object, such as [1], is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return SidebarLayout::fromJson(document.object());
    } catch (const SidebarLayoutFormatError &) {
        return std::nullopt;
    }
}

QCoro::Task<SidebarLayout> FileSidebarLayoutStore::load()
{
    try {
        auto store = preferences();
        if (!store)
            co_return SidebarLayout{};
        // An absent key gives the default without writing anything; the rewrite below is for text
        // that exists but does not parse.
        const std::optional<QString> text = store->text(key_);
        if (!text)
            co_return SidebarLayout{};
        if (const auto layout = parse(*text))
            co_return *layout;
        store->setText(key_, SidebarLayout{}.toJsonText());
    } catch (...) {
        // The pane opens at its default width: a remembered width is a comfort, not data.
        qCInfo(lcSidebarLayout).noquote() << "Disposition du volet non lue :" << kit::currentExceptionText();
    }
    co_return SidebarLayout{};
}

QCoro::Task<> FileSidebarLayoutStore::save(SidebarLayout layout)
{
    try {
        if (auto store = preferences())
            store->setText(key_, layout.toJsonText());
    } catch (...) {
        // The next start opens the pane at its last remembered width.
        qCInfo(lcSidebarLayout).noquote()
            << "Disposition du volet non enregistree :" << kit::currentExceptionText();
    }
    co_return;
}
