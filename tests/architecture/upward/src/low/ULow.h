#pragma once

#include "UHigh.h"
