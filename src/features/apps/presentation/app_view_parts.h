// The pieces the suite apps' views have in common: an app's header (icon, title, buttons and
// the line below), the dense search field above a list, the centred ring while a list loads, the list of dense
// rows itself and the name-and-detail text of one row.
#pragma once

#include "features/apps/domain/mail_app.h"

#include <QColor>
#include <QString>

class ElidedLabel;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPainter;
class QRect;
class QToolButton;
class QWidget;

namespace app_parts {

// The app's icon (16 px, primary colour) as a header shows it.
QLabel *appIcon(const MailApp &app, QWidget *parent);
// The app's name in weight 600 on one line, elided to its room, whole in its tooltip.
ElidedLabel *appTitle(const MailApp &app, const QString &key, QWidget *parent);
// A flat 16 px icon button of a header.
QToolButton *headerButton(const QString &key, QWidget *parent);
// The header's close button, with the catalogue's "Close" as tooltip.
QToolButton *closeButton(const QString &key, const QString &toolTip, QWidget *parent);
// The 1 px line between a header and the app below it.
QFrame *headerDivider(QWidget *parent);
// A dense search field with the 16 px search icon in front of the hint.
QLineEdit *searchField(const QString &key, const QString &hint, QWidget *parent);
// A centred progress ring, shown while a list is asked for.
QWidget *loadingBox(QWidget *parent);
// A frameless list of rows of one height, hovered rows marked, never edited in place.
void setUpRows(QListView *list);
// A row's name and, below it when there is one, its detail in a smaller, dimmed font, the
// two centred together in `area` and each cut to its width.
void paintNameAndDetail(QPainter *p, const QFont &font, const QRect &area, const QString &name,
                        const QString &detail, const QColor &nameColour, const QColor &detailColour);

} // namespace app_parts
