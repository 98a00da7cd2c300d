/*
 * Writes reminder and attendee drafts as JSON and supplies the choices of the new-event lists.
 * Each list function gives the members in order, and the matching choice overload gives the text
 * to send and the label of one member. A new member has to be added to both: without the list
 * entry it is not listed, without the case its choice comes out empty.
 */
#include "features/calendar/domain/event_draft.h"

// Both fields are written even at their defaults: an untouched draft gives 0 minutes and
// "DISPLAY".
kit::OrderedJson EventReminderDraft::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("triggerMinutesBefore"), triggerMinutesBefore);
    json.insert(QStringLiteral("method"), method);
    return json;
}

kit::OrderedJson EventAttendeeDraft::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("email"), email);
    json.insert(QStringLiteral("rsvpExpected"), rsvpExpected);
    return json;
}

const QList<EventRepetition> &eventRepetitions()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const QList<EventRepetition> all{EventRepetition::aucune, EventRepetition::quotidienne,
                                            EventRepetition::hebdomadaire, EventRepetition::mensuelle,
                                            EventRepetition::annuelle};
    return all;
}

const QList<EventSensibilite> &eventSensibilites()
{
    static const QList<EventSensibilite> all{EventSensibilite::defaut, EventSensibilite::publique,
                                             EventSensibilite::privee, EventSensibilite::confidentielle};
    return all;
}

const QList<EventDisponibilite> &eventDisponibilites()
{
    static const QList<EventDisponibilite> all{EventDisponibilite::occupe, EventDisponibilite::libre};
    return all;
}

EventChoice choice(EventRepetition member)
{
    switch (member) {
    case EventRepetition::aucune:
        // No rule is an absent value and not an empty text; the repository leaves recurrenceRule
        // out of the body for it.
        return {std::nullopt, QStringLiteral("Ne pas répéter")};
    case EventRepetition::quotidienne:
        return {QStringLiteral("FREQ=DAILY"), QStringLiteral("Tous les jours")};
    case EventRepetition::hebdomadaire:
        return {QStringLiteral("FREQ=WEEKLY"), QStringLiteral("Toutes les semaines")};
    case EventRepetition::mensuelle:
        return {QStringLiteral("FREQ=MONTHLY"), QStringLiteral("Tous les mois")};
    case EventRepetition::annuelle:
        return {QStringLiteral("FREQ=YEARLY"), QStringLiteral("Tous les ans")};
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can still
    // warn about a member that lacks a case.
    return {};
}

EventChoice choice(EventSensibilite member)
{
    switch (member) {
    case EventSensibilite::defaut:
        // Unlike "no repetition", the default here has a word of its own to send.
        return {QStringLiteral("DEFAULT"), QStringLiteral("Normale")};
    case EventSensibilite::publique:
        return {QStringLiteral("PUBLIC"), QStringLiteral("Publique")};
    case EventSensibilite::privee:
        return {QStringLiteral("PRIVATE"), QStringLiteral("Privée")};
    case EventSensibilite::confidentielle:
        return {QStringLiteral("CONFIDENTIAL"), QStringLiteral("Confidentielle")};
    }
    return {};
}

EventChoice choice(EventDisponibilite member)
{
    switch (member) {
    case EventDisponibilite::occupe:
        // These are iCalendar's TRANSP words: an opaque event takes up time in a free/busy search,
        // a transparent one does not.
        return {QStringLiteral("OPAQUE"), QStringLiteral("Occupé(e)")};
    case EventDisponibilite::libre:
        return {QStringLiteral("TRANSPARENT"), QStringLiteral("Libre")};
    }
    return {};
}
