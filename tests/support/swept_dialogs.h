// The dialogs known to hold a server write (by their page's object name), each with what drives
// it through a slow refusal by real input: a row of the editors' sweep
// (EditorsJourneyTest::refusedSaveKeepsWhatWasTyped, named as its rows are) or a test of its
// own: a slot of EditorsJourneyTest, or "Class::function" in another program (that one is not
// looked up from here). Every journey program fails at its end
// when a dialog held a write there and is missing here (see JourneyHarness); the sweep fails when
// an entry here has no row or its journey does not exist. A dialog that starts writing thus
// gets its row before it passes.
#pragma once

namespace swept_dialogs {

struct Entry {
    const char *page;
    // The sweep's row, or null when `journey` covers it.
    const char *sweepRow;
    const char *journey;
};

inline constexpr Entry kEntries[] = {
    {"newEventScroll", "new event", nullptr},
    {"dateEventSheet", "date sheet", nullptr},
    {"sharedMailboxDialog", "shared mailbox", nullptr},
    {"domainClaimDialog", "domain claim", nullptr},
    {"accountReconnectDialog", "reconnect", nullptr},
    {"credentialsDialog", "credentials", nullptr},
    {"categoriesDialog", "categories in the list", nullptr},
    {"categoriesDialog", "categories in the search", nullptr},
    {"categoriesDialog", "categories from the ribbon", nullptr},
    {"settingsDialog", "signature panel", nullptr},
    {"settingsDialog", "automatic replies", nullptr},
    {"contactEditorDialog", "new contact", nullptr},
    {"calendarEventDialog", "event delete", nullptr},
    {"sweepDialog", "sweep", nullptr},
    {"ruleDialog", nullptr, "failedRuleSaveKeepsTheTypedRule"},
    {"templateEditorDialog", nullptr, "failedTemplateSaveKeepsTheTypedTemplate"},
    {"newFolderDialog", nullptr, "failedFolderCreationKeepsTheName"},
    {"addCalendarDialog", nullptr, "failedCalendarCreationKeepsTheName"},
    {"templateDeleteConfirm", nullptr, "templateDeleteFailureIsSaidOverTheQuestion"},
    {"templatePickerDialog", nullptr, "templateDeleteFailureIsSaidOverTheQuestion"},
    {"contactCategoryDialog", "contact category", nullptr},
};

} // namespace swept_dialogs
