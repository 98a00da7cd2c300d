// What a new event asks for beyond its title and times: reminders, attendees, and the three
// choice lists of the new-event dialog with the text each sends to the server.
#pragma once

#include "kit/ordered_json.h"

#include <QList>
#include <QString>

#include <optional>

struct EventReminderDraft {
    int triggerMinutesBefore = 0;
    QString method = QStringLiteral("DISPLAY");

    kit::OrderedJson toJson() const;
    bool operator==(const EventReminderDraft &) const = default;
};

struct EventAttendeeDraft {
    QString email;
    bool rsvpExpected = true;

    kit::OrderedJson toJson() const;
    bool operator==(const EventAttendeeDraft &) const = default;
};

// A member of a choice list: the text sent (absent for "no rule") and the French label.
struct EventChoice {
    std::optional<QString> valeur;
    QString libelle;

    bool operator==(const EventChoice &) const = default;
};

enum class EventRepetition { aucune, quotidienne, hebdomadaire, mensuelle, annuelle };
enum class EventSensibilite { defaut, publique, privee, confidentielle };
enum class EventDisponibilite { occupe, libre };

const QList<EventRepetition> &eventRepetitions();
const QList<EventSensibilite> &eventSensibilites();
const QList<EventDisponibilite> &eventDisponibilites();

EventChoice choice(EventRepetition member);
EventChoice choice(EventSensibilite member);
EventChoice choice(EventDisponibilite member);
