// What both ways of adding a mailbox (the mail window's dialog and the full page) build their
// forms from.
#pragma once

class QColor;
class QIcon;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

// The column a step of the form lays its rows in, edge to edge, `spacing` apart.
QVBoxLayout *formColumn(QWidget *step, int spacing);
// A glyph of the icon font as a fixed-size picture.
QLabel *formIconLabel(const QString &glyph, const QColor &colour, int size, QWidget *parent);
// The busy form of a button: an open ring `diameter` pixels across, with a margin around it.
QIcon busyRing(const QColor &colour, int diameter);
// The incoming server's port: the one typed, else the usual one of `protocol` ("POP3" or IMAP).
int incomingPortOrDefault(const QString &typed, const QString &protocol);
