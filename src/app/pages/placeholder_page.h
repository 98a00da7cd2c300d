// A page for a screen that is not built yet: its title and the inputs its route gave it.
#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString &key, const QString &title, const QList<QPair<QString, QString>> &inputs,
                    QWidget *parent = nullptr);
};
