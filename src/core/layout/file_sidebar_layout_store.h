// A side pane's layout kept as JSON text under one key of the local preferences store.
#pragma once

#include "core/layout/sidebar_layout_store.h"

#include <QString>

#include <memory>

namespace kit {
class Preferences;
}

class FileSidebarLayoutStore : public SidebarLayoutStore {
public:
    // Without `preferences`, the registry's local preferences store when one is registered,
    // else the process's preferences file.
    explicit FileSidebarLayoutStore(QString key, std::shared_ptr<kit::Preferences> preferences = nullptr);

    const QString &key() const { return key_; }

    // Text that does not read as a layout is replaced by the default layout's text, so a
    // damaged entry is repaired at the next start even if the user never drags.
    QCoro::Task<SidebarLayout> load() override;
    QCoro::Task<> save(SidebarLayout layout) override;

    // The layout a saved text stands for; std::nullopt when the text is unusable.
    static std::optional<SidebarLayout> parse(const QString &text);

private:
    std::shared_ptr<kit::Preferences> preferences() const;

    QString key_;
    std::shared_ptr<kit::Preferences> preferences_;
};
