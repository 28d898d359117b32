// SPDX-License-Identifier: GPL-3.0-or-later
// Money moved to the base area, below the store; this header keeps older includes working.
#pragma once

#include "base/Money.h"
