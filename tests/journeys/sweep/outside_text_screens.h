// The screens that show values from the server, for the sweep of outside text: how to seed
// each one's records (before the one sign-in), how a person reaches it, where it is and the tag
// its records start with. The sweep journey walks each; bench_outside_text_sweep times each.
#pragma once

#include "localsuite/database.h"
#include "localsuite/fault_rule.h"
#include "support/outside_text_walk.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class JourneyHarness;
class QWidget;

namespace outside_text_screens {

struct Seeding {
    localsuite::Database &db;
    QString userId;
    qint64 nowMs = 0;
    // Answers of the server replaced before the sign-in.
    QList<localsuite::FaultRule> faults = {};
};

struct Screen {
    const char *name;
    // Writes the screen's records into the server's database, before the sign-in.
    std::function<void(Seeding &)> seed;
    // A person's way to the screen from wherever the previous row left the window.
    std::function<bool()> open;
    // The part of the window the screen is, walked once the tag shows in it.
    QString root;
    QString tag;
    // A screen that runs an event loop of its own while it is open (a tool button's menu):
    // open() returns only once it closes, so the screen is looked at from inside that loop,
    // then closed by Escape. `look` adds its own findings to the walk's.
    bool ownLoop = false;
    std::function<QStringList(QWidget *root)> look = nullptr;
};

const QList<Screen> &screens();

// Writes every screen's records into the server's database and adds the answers they replace,
// before the sign-in.
void seedScreens(JourneyHarness &journey);

// The visible widget named `objectName`, if any.
QWidget *shown(const QString &objectName);

// True once a run of text painted under `root` starts with `tag`.
bool paintsTag(QWidget *root, const QString &tag);

// Opens `screen` by a person's way there, then looks every 50 ms until its tag shows under its
// root and 200 ms of frames have followed (or the hang guard went by), and calls `look` once:
// with the root (null when not there) and the time from the start of the opening until the tag
// showed (-1 when it never did). The waits' own looks at the screen are left out of `watch`.
// False when the way there failed.
bool openAndLook(const Screen &screen, outside_text::LoopWatch &watch,
                 const std::function<void(QWidget *root, qint64 tagShownAtMs)> &look);

} // namespace outside_text_screens
