// The diagnostic block as the report would carry it now: its time is read again each time the
// preview is drawn, so what the person sees is what a send or a copy at this moment attaches.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class DiagnosticPreview : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticPreview(QWidget *parent = nullptr);

    // The version line's value; none until the package has answered.
    void setVersion(const std::optional<QString> &version);
    // The block as last drawn (before the first paint, as it would be drawn now).
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString current() const;

    std::optional<QString> version_;
    mutable QString shown_;
};
