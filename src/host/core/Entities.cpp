#include "host/core/Entities.h"
