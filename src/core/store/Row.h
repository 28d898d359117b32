// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <utility>

namespace lumora::store {

/// Field values by name, in order. Names are matched without case; an empty field is an
/// invalid QVariant. Values read from the store carry their field's type: QString, int,
/// qlonglong, double, bool, QDate, QTime, QDateTime, QByteArray or lumora::Money.
class Row {
public:
    Row() = default;
    Row(std::initializer_list<std::pair<QString, QVariant>> values)
    {
        for (const auto &[name, value] : values)
            set(name, value);
    }

    void set(const QString &name, const QVariant &value)
    {
        const int i = indexOf(name);
        if (i < 0) {
            m_names.append(name);
            m_values.append(value);
        } else {
            m_values[i] = value;
        }
    }
    /// Adds a field known not to be in the row yet (reading rows from the store).
    void append(const QString &name, const QVariant &value)
    {
        m_names.append(name);
        m_values.append(value);
    }
    void reserve(int n)
    {
        m_names.reserve(n);
        m_values.reserve(n);
    }
    void remove(const QString &name)
    {
        const int i = indexOf(name);
        if (i >= 0) {
            m_names.removeAt(i);
            m_values.removeAt(i);
        }
    }
    QVariant value(const QString &name) const
    {
        const int i = indexOf(name);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    QVariant operator[](const QString &name) const { return value(name); }
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    bool isNull(const QString &name) const { return !value(name).isValid() || value(name).isNull(); }
    QString text(const QString &name) const { return value(name).toString(); }
    int integer(const QString &name) const { return value(name).toInt(); }
    double number(const QString &name) const { return value(name).toDouble(); }
    bool logical(const QString &name) const { return value(name).toBool(); }

    int size() const { return int(m_names.size()); }
    bool isEmpty() const { return m_names.isEmpty(); }
    const QStringList &names() const { return m_names; }
    const QVariantList &values() const { return m_values; }
    const QString &nameAt(int i) const { return m_names.at(i); }
    const QVariant &valueAt(int i) const { return m_values.at(i); }

    int indexOf(const QString &name) const
    {
        // Names are nearly always asked for as the store spells them: the exact comparison
        // first, which is a length check and a memory compare, then without case.
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names.at(i) == name)
                return i;
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

private:
    QStringList m_names;
    QVariantList m_values;
};

} // namespace lumora::store
