// Minimise, maximise-or-restore and close, drawn by the application itself.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QToolButton;

class WindowButtons : public QWidget {
    Q_OBJECT
public:
    explicit WindowButtons(QWidget *parent = nullptr);

    bool isMaximizedFlag() const { return maximized_; }

    // The colour scheme's error colour for the look in use, given by the application (this
    // layer does not know the scheme). Read again whenever the palette changes.
    using ErrorColor = std::function<QColor()>;
    static void setErrorColor(ErrorColor errorColor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void watchWindow();
    void setMaximized(bool maximized);
    void refresh();

    QToolButton *minimize_;
    QToolButton *maximize_;
    QToolButton *close_;
    QWidget *watched_ = nullptr;
    bool maximized_ = false;
};
