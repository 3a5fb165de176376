#pragma once

#include <QColor>
#include <QPalette>
#include <vector>

#include "kit/BMColor.h"

namespace bm {

// The app's colours. Each token is made once, on first use, and resolved
// against the scheme of the drawing that uses it.
namespace BMPalette {
const BMAdaptiveColor& ink();
const BMAdaptiveColor& inkSecondary();
const BMAdaptiveColor& inkTertiary();
const BMAdaptiveColor& accent();
const BMAdaptiveColor& onAccent();
const BMAdaptiveColor& accentInk();
const BMAdaptiveColor& accentWash();
const BMAdaptiveColor& accentWashFaint();
const BMAdaptiveColor& highlight();
const BMAdaptiveColor& orbShade();
const BMAdaptiveColor& lilac();
const BMAdaptiveColor& rose();
const BMAdaptiveColor& lavender();
const BMAdaptiveColor& info();
const BMAdaptiveColor& assistant();
const BMAdaptiveColor& assistantInk();
const BMAdaptiveColor& caution();
const BMAdaptiveColor& cautionWash();
const BMAdaptiveColor& success();  // a granted permission
const BMAdaptiveColor& successWash();
const BMAdaptiveColor& canvas();
const BMAdaptiveColor& card();
const BMAdaptiveColor& elevated();
const BMAdaptiveColor& panelSolid();
const BMAdaptiveColor& fillFaint();
const BMAdaptiveColor& panelFill();
const BMAdaptiveColor& panelStroke();
const BMAdaptiveColor& panelShadow();
const BMAdaptiveColor& shadowSoft();
const BMAdaptiveColor& shadowDeep();
const BMAdaptiveColor& hairline();
const BMAdaptiveColor& hairlineFaint();
// 1-point borders of the space map's panels and glass capsules.
const BMAdaptiveColor& edge();
// Thin borders of cards and popovers over the space map.
const BMAdaptiveColor& hairlineStrong();
const BMAdaptiveColor& storageHome();
const BMAdaptiveColor& storageApps();
const BMAdaptiveColor& storageSystem();
// The amber hatch of space no one's files fill: the blocks the file system
// keeps back for root, the snapshots.
const BMAdaptiveColor& hatchStripes();
const BMAdaptiveColor& hatchGround();
const BMAdaptiveColor& storageFree();
// Idle badges and bar tracks; the thin progress strips.
const BMAdaptiveColor& track();
const BMAdaptiveColor& trackFaint();
// The ring of a step still waiting; the edge of an outlined legend key.
const BMAdaptiveColor& waitingRing();
const BMAdaptiveColor& outline();
// Tones of charted parts, the same in both schemes.
const BMAdaptiveColor& toneSlate();           // 93,110,146
const BMAdaptiveColor& toneSlateDeep();       // 72,84,111
const BMAdaptiveColor& tonePeriwinkle();      // 154,167,255
const BMAdaptiveColor& toneCornflower();      // 110,131,217
const BMAdaptiveColor& toneJade();            // 43,184,160
const BMAdaptiveColor& toneMist();            // 169,179,198
const BMAdaptiveColor& toneMistLight();       // 198,206,220
const BMAdaptiveColor& toneSteel();           // 135,146,171
const BMAdaptiveColor& backdrop();            // 4,6,14 at 0.45: dims the window under a palette
const BMAdaptiveColor& shadeBand();           // black at 0.18: a footer band
const BMAdaptiveColor& selectionHighlight();  // the highlight's colour
const BMAdaptiveColor& lilacSegment();        // the lilac's colour
// The Apps screen's accents: marks, matched-by text, attention chips, and the
// ink of a tick on a pink box (the same in both schemes).
const BMAdaptiveColor& appsAccent();
const BMAdaptiveColor& appsAccentText();
const BMAdaptiveColor& appsAccentStrong();
const BMAdaptiveColor& tickInk();
// A notice set into a pane: black at 0.18 in the dark scheme, the card's
// white with its hairline edge in the light one (black there is a heavy slab).
const BMAdaptiveColor& noticeFill();
const BMAdaptiveColor& noticeEdge();

// The same in both schemes: the ink on the sweep orb's light face.
QColor orbInk();
// Gradient stops, evenly spaced by the caller.
const std::vector<QColor>& progressGradient();
const std::vector<QColor>& flowGradient();

// One-off families used at the point of use.
BMAdaptiveColor inkAt(double alpha);                      // ink at an opacity, both schemes
BMAdaptiveColor lineNineTenths(double alpha);             // white at a / ink 29,24,54 at 0.9 × a
BMAdaptiveColor lineEightTenths(double alpha);            // white at a / ink at 0.8 × a
BMAdaptiveColor accentTint(double alpha);                 // 167,139,250 / 106,63,200 at a
BMAdaptiveColor frost(double dark, double light);         // white at a / white at b
BMAdaptiveColor contrastLine(double dark, double light);  // white at a / black at b

// The palette of plain Qt widgets (the menu bar and its menus, text fields)
// in the kit's colours, so they follow the scheme as the painted ones do.
QPalette widgetPalette(BMScheme scheme);
}  // namespace BMPalette

}  // namespace bm
