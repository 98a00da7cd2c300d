// A launcher for tests: records every address and answers as scripted, per scheme.
#pragma once

#include "kit/launcher/launcher.h"

#include <QHash>
#include <QList>
#include <QMetaType>

#include <stdexcept>

namespace kit {

class FakeLauncher : public Launcher {
public:
    struct Call {
        QUrl url;
        LaunchMode mode;
    };
    enum class Answer { opened, notOpened, fails };

    QCoro::Task<bool> openUrl(QUrl url, LaunchMode mode = LaunchMode::externalApplication) override
    {
        calls_.append({url, mode});
        switch (answers_.value(url.scheme().toLower(), fallback_)) {
        case Answer::opened:
            co_return true;
        case Answer::notOpened:
            co_return false;
        case Answer::fails:
            throw std::runtime_error("launch failed: " + url.scheme().toStdString());
        }
        co_return false;
    }

    // How addresses of `scheme` are answered (the fallback answer for other schemes).
    void answer(const QString &scheme, Answer a) { answers_.insert(scheme.toLower(), a); }
    void answerOthers(Answer a) { fallback_ = a; }

    const QList<Call> &calls() const { return calls_; }
    QList<QUrl> urls() const
    {
        QList<QUrl> out;
        for (const auto &c : calls_)
            out.append(c.url);
        return out;
    }
    void clear() { calls_.clear(); }

private:
    QHash<QString, Answer> answers_;
    Answer fallback_ = Answer::opened;
    QList<Call> calls_;
};

} // namespace kit

// Test tables carry the answers as data rows.
Q_DECLARE_METATYPE(kit::FakeLauncher::Answer)
