#pragma once

#include "ULow.h"
