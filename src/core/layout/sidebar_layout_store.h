// Where a resizable side pane keeps its layout.
#pragma once

#include "core/layout/sidebar_layout.h"

#include <QCoroTask>

class SidebarLayoutStore {
public:
    virtual ~SidebarLayoutStore() = default;
    // Never fails: the default layout when nothing usable is kept.
    virtual QCoro::Task<SidebarLayout> load() = 0;
    // Never fails; a layout that cannot be kept is dropped.
    virtual QCoro::Task<> save(SidebarLayout layout) = 0;
};
