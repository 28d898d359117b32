// SPDX-License-Identifier: GPL-3.0-or-later
// Outcome moved to the base area, below the store; this header keeps older includes working.
#pragma once

#include "base/Outcome.h"
