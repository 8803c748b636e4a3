#pragma once

#include "widgets/section_header.h"

// The caption above each card of the settings screen: the kit's section heading (small title
// style, semi-bold, secondary text colour).
using SettingsSectionHeader = SectionHeader;
