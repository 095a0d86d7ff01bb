// The class library: include this one header for all of it.
#pragma once

#include "afx/afxcmdtarget.h"
#include "afx/afxcoll.h"
#include "afx/afxdefs.h"
#include "afx/afxdisp.h"
#include "afx/afxexcept.h"
#include "afx/afxfile.h"
#include "afx/afxolefactory.h"
#include "afx/afxstr.h"
#include "afx/afxtime.h"
#include "afx/afxwinapp.h"
