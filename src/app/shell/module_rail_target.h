// The module a screen of the main window belongs to.
#pragma once

enum class ModuleRailTarget { mail, calendar, contacts, organisation, files, rules };
