// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace lumora::customers {

/// "United Kingdom": what an empty country is shown as.
QString DefaultCountry();
/// The country box's choices: United Kingdom, a separator line, then every country in order
/// (United Kingdom again in its place).
const QStringList &CountryChoices();
/// The country as the box shows it.
QString CountryShown(const QString &stored);

} // namespace lumora::customers
