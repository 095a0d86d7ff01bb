// The headless window layer: include this one header for all of it.
#pragma once

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/messagebox.h"
#include "ui/uidriver.h"
#include "ui/window.h"
