// The panel under the focused search field: tabs that carry the query to the suite's other
// searches, the recent queries (each removable) and a few correspondents to search by.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

// A correspondent as the panel shows it (on one line, without bidi controls), and the search
// picking it runs, made of the address as the server wrote it.
struct ContactSuggestion {
    QString address;
    QString name;
    kit::OutsideText search = {};
    bool operator==(const ContactSuggestion &) const = default;
};

class SearchSuggestionsPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kMaxHeight = 420;
    static constexpr int kMaxContacts = 5;

    struct Callbacks {
        std::function<void(const QString &)> pickHistory = {};
        std::function<void(const QString &)> removeHistory = {};
        std::function<void(const ContactSuggestion &)> pickContact = {};
        std::function<void(const QString &scope, const QString &query)> searchElsewhere = {};
        std::function<void()> openContacts = {};
    };

    explicit SearchSuggestionsPanel(Callbacks callbacks, QWidget *parent = nullptr);

    // Shows the rows for `query` (trimmed): the entries and contacts are already filtered.
    void show(const QString &query, const QStringList &history, const QList<ContactSuggestion> &contacts);

    // The history entries that contain the text (all when it is blank), letter case aside.
    static QStringList filterHistory(const QStringList &history, const QString &text);
    // The first five contacts whose name or address contains the text (all when blank).
    static QList<ContactSuggestion> filterContacts(const QList<ContactSuggestion> &contacts,
                                                   const QString &text);
    // The avatar's letter: the first character of the name (a whole grapheme), upper-cased; "?" without one.
    static QString avatarLetter(const QString &name);

private:
    void rebuild();

    Callbacks callbacks_;
    QString query_;
    QStringList history_;
    QList<ContactSuggestion> contacts_;
    class QScrollArea *scroll_;
};
