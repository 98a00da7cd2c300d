// Links found in a message: which ones may be opened, and how they are opened.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The link when it parses and is http(s) with a host, mailto or tel; none otherwise, so a
// message can never make the client open a local file or run a script.
std::optional<QUrl> lienLancable(const QString &link);

// Opens a link that passed lienLancable; true when an application took it (it may also
// throw). Replaceable for the whole process; by default the kit launcher, always in an
// external application.
using LienLauncher = std::function<QCoro::Task<bool>(QUrl)>;
extern LienLauncher lancerLien;
