// The file dialog the compose window picks attachments and inline pictures with.
#pragma once

#include <QCoroTask>
#include <QStringList>

class QWidget;

namespace compose {

// Local paths of the files the user chose over `context`'s window (several of any type, or
// one picture); empty when the dialog was cancelled or went away with the window.
QCoro::Task<QStringList> pickLocalFiles(QWidget *context, bool picturesOnly);

} // namespace compose
