#pragma once
// The classic container classes in one include: TList, TStrings/TStringList, TCollection.

#include "rtl/collection.h"
#include "rtl/list.h"
#include "rtl/strings.h"
