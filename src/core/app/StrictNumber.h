// SPDX-License-Identifier: GPL-3.0-or-later
// StrictNumber moved to the base area, below the store; this header keeps older includes working.
#pragma once

#include "base/StrictNumber.h"
