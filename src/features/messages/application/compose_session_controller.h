// The open compose tabs and the active one.
#pragma once

#include "kit/change_notifier.h"

#include <QList>

#include <memory>
#include <optional>

class ComposeSession {
public:
    explicit ComposeSession(int id) : id_(id) {}
    int id() const { return id_; }

private:
    int id_;
};

class ComposeSessionController : public kit::ChangeNotifier {
    Q_OBJECT
public:
    ComposeSessionController() = default;

    QList<std::shared_ptr<ComposeSession>> sessions() const { return sessions_; }
    bool hasSessions() const { return !sessions_.isEmpty(); }
    std::shared_ptr<ComposeSession> active() const
    {
        for (const auto &s : sessions_) {
            if (activeId_ && s->id() == *activeId_)
                return s;
        }
        return nullptr;
    }

    void toggle(int id)
    {
        if (activeId_ == id)
            minimize();
        else
            activate(id);
    }
    void activate(int id)
    {
        for (const auto &s : sessions_) {
            if (s->id() == id) {
                activeId_ = id;
                notifyListeners();
                return;
            }
        }
    }
    void minimize()
    {
        activeId_.reset();
        notifyListeners();
    }
    void close(int id)
    {
        for (int i = 0; i < sessions_.size(); ++i) {
            if (sessions_[i]->id() == id) {
                sessions_.removeAt(i);
                if (activeId_ == id)
                    activeId_.reset();
                notifyListeners();
                return;
            }
        }
    }

private:
    QList<std::shared_ptr<ComposeSession>> sessions_;
    std::optional<int> activeId_;
};
