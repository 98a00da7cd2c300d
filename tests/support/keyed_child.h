// Finds the child that stands for one of the server's things: its object name is fixed and the
// thing's id or address is in a property (kit::setKeyedName), so a finder names both. Finders
// that take one string key read "name[property=value]" as such a pair.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QVariant>

struct ChildKey {
    QString name;
    QByteArray property; // empty for a plain object name
    QString value;

    static ChildKey parse(const QString &key)
    {
        static const QRegularExpression keyed(QStringLiteral("^(\\w+)\\[(\\w+)=(.*)\\]$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = keyed.match(key);
        if (!m.hasMatch())
            return {key, {}, {}};
        return {m.captured(1), m.captured(2).toLatin1(), m.captured(3)};
    }
    bool matches(const QObject *object) const
    {
        return object && object->objectName() == name
               && (property.isEmpty() || object->property(property.constData()).toString() == value);
    }
};

// "name[property=value]", the one-string key of such a child.
inline QString keyedName(const QString &name, const char *property, const QString &value)
{
    return QStringLiteral("%1[%2=%3]").arg(name, QLatin1String(property), value);
}

template<typename T = QWidget>
T *findKeyedChild(const QObject *parent, const QString &objectName, const char *property, const QString &value)
{
    for (T *child : parent->findChildren<T *>(objectName)) {
        if (child->property(property).toString() == value)
            return child;
    }
    return nullptr;
}

template<typename T = QWidget>
QList<T *> findKeyedChildren(const QObject *parent, const QString &objectName, const char *property,
                             const QString &value)
{
    QList<T *> found;
    for (T *child : parent->findChildren<T *>(objectName)) {
        if (child->property(property).toString() == value)
            found << child;
    }
    return found;
}

// Every such child's value, in the order the children were made.
template<typename T = QObject>
QStringList keyedValues(const QObject *parent, const QString &objectName, const char *property)
{
    QStringList values;
    for (T *child : parent->findChildren<T *>(objectName))
        values << child->property(property).toString();
    return values;
}
