/*
 * Holds the kit's colours as pairs for the dark and light schemes and turns them into a QPalette
 * for standard widgets. Named tokens are created on first call and returned by reference; the
 * functions with an alpha parameter build a new pair each time. A caller picks the scheme when it
 * resolves a pair, so a token itself never changes. The palette is built for one scheme and does
 * not follow a later change; it has to be requested again.
 */
#include "kit/BMPalette.h"

namespace bm::BMPalette {

// Defines one accessor per token. The static sits inside the function, so it is ready whenever it
// is first asked for, even during the start-up of another source file, and the reference stays
// good until the process ends.
#define BM_TOKEN(name, dark, darkAlpha, light, lightAlpha)                  \
  const BMAdaptiveColor& name() {                                           \
    static const BMAdaptiveColor token{dark, darkAlpha, light, lightAlpha}; \
    return token;                                                           \
  }

// Each row reads dark colour and alpha, then light colour and alpha. fillFaint, for example, is
// white at 0.06 on dark and 0x1D1836 at 0.04 on light. An alpha of 0 switches a token off in one
// scheme, as with panelShadow on dark and noticeEdge on dark. Rows with equal halves, such as the
// tone colours, look the same in both. Translucent tokens depend on what lies beneath them, so
// painting one twice over the same spot makes it stronger.
BM_TOKEN(ink, 0xF1EEFF, 1, 0x1D1836, 1)
BM_TOKEN(inkSecondary, 0xF1EEFF, 0.68, 0x1D1836, 0.66)
BM_TOKEN(inkTertiary, 0xF1EEFF, 0.52, 0x1D1836, 0.58)
BM_TOKEN(accent, 0xB4A1FF, 1, 0x5B3BD6, 1)
BM_TOKEN(onAccent, 0x1D1836, 1, 0xFFFFFF, 1)
BM_TOKEN(accentInk, 0xD9CFFF, 1, 0x4327B0, 1)
BM_TOKEN(accentWash, 0xB4A1FF, 0.16, 0xECE6FF, 1)
BM_TOKEN(accentWashFaint, 0xB4A1FF, 0.08, 0xF3EFFF, 1)
BM_TOKEN(highlight, 0xF4F0FF, 1, 0xFFFFFF, 1)
BM_TOKEN(orbShade, 0xD6CBFF, 1, 0xE9E1FF, 1)
BM_TOKEN(lilac, 0xA794F2, 1, 0xC3B2F7, 1)
BM_TOKEN(rose, 0xF28CC0, 1, 0xF7A8CD, 1)
BM_TOKEN(lavender, 0xA894FF, 1, 0xBEACFF, 1)
BM_TOKEN(info, 0x67C3F3, 1, 0x2B8CC4, 1)
BM_TOKEN(assistant, 0xF08CC0, 1, 0xDE3F8E, 1)
BM_TOKEN(assistantInk, 0xF9C2DE, 1, 0xB52671, 1)
BM_TOKEN(caution, 0xFFB070, 1, 0xB4520A, 1)
BM_TOKEN(cautionWash, 0xFFB070, 0.13, 0xFFF0E2, 1)
BM_TOKEN(success, 0x6FD489, 1, 0x1F7A34, 1)
BM_TOKEN(successWash, 0x2FBF55, 0.14, 0xE9F6EC, 1)
BM_TOKEN(canvas, 0x13111F, 1, 0xF6F5FB, 1)
BM_TOKEN(card, 0x1A1636, 1, 0xFFFFFF, 1)
BM_TOKEN(elevated, 0x1B1738, 1, 0xFCFBFF, 1)
BM_TOKEN(panelSolid, 0x1B1738, 1, 0xEFEBFC, 1)
BM_TOKEN(fillFaint, 0xFFFFFF, 0.06, 0x1D1836, 0.04)
BM_TOKEN(panelFill, 0xFFFFFF, 0.055, 0xFFFFFF, 1)
BM_TOKEN(panelStroke, 0xFFFFFF, 0.08, 0x1D1836, 0.05)
BM_TOKEN(panelShadow, 0x000000, 0, 0x2A1F5C, 0.07)
BM_TOKEN(shadowSoft, 0x000000, 0.45, 0x3C2A8C, 0.16)
BM_TOKEN(shadowDeep, 0x000000, 0.45, 0x1D1836, 0.22)
BM_TOKEN(hairline, 0xFFFFFF, 0.09, 0x1D1836, 0.1)
BM_TOKEN(hairlineFaint, 0xFFFFFF, 0.06, 0x1D1836, 0.06)
BM_TOKEN(edge, 0xFFFFFF, 0.10, 0x1D1836, 0.09)
BM_TOKEN(hairlineStrong, 0xFFFFFF, 0.14, 0x1D1836, 0.126)
BM_TOKEN(storageHome, 0x7F60F5, 1, 0x6D4AE8, 1)
BM_TOKEN(storageApps, 0xE0539A, 1, 0xDE3F8E, 1)
BM_TOKEN(storageSystem, 0x2398AE, 1, 0x1F9AAE, 1)
BM_TOKEN(hatchStripes, 0xCC7426, 1, 0xDB6A12, 1)
BM_TOKEN(hatchGround, 0x3A2414, 1, 0xFFE4CF, 1)
BM_TOKEN(storageFree, 0xFFFFFF, 0.08, 0x1D1836, 0.06)
BM_TOKEN(track, 0xFFFFFF, 0.08, 0x1D1836, 0.072)
BM_TOKEN(waitingRing, 0xFFFFFF, 0.20, 0x1D1836, 0.18)
BM_TOKEN(outline, 0xFFFFFF, 0.35, 0x1D1836, 0.32)
BM_TOKEN(trackFaint, 0xFFFFFF, 0.07, 0x1D1836, 0.063)
BM_TOKEN(toneSlate, 0x5D6E92, 1, 0x5D6E92, 1)
BM_TOKEN(toneSlateDeep, 0x48546F, 1, 0x48546F, 1)
BM_TOKEN(tonePeriwinkle, 0x9AA7FF, 1, 0x9AA7FF, 1)
BM_TOKEN(toneCornflower, 0x6E83D9, 1, 0x6E83D9, 1)
BM_TOKEN(toneJade, 0x2BB8A0, 1, 0x2BB8A0, 1)
BM_TOKEN(toneMist, 0xA9B3C6, 1, 0xA9B3C6, 1)
BM_TOKEN(toneMistLight, 0xC6CEDC, 1, 0xC6CEDC, 1)
BM_TOKEN(toneSteel, 0x8792AB, 1, 0x8792AB, 1)
BM_TOKEN(backdrop, 0x04060E, 0.45, 0x04060E, 0.45)
BM_TOKEN(shadeBand, 0x000000, 0.18, 0x000000, 0.18)
BM_TOKEN(appsAccent, 0xC4B5FD, 1, 0x7C4DDB, 1)
BM_TOKEN(appsAccentText, 0xDDD6FE, 1, 0x5B32B5, 1)
BM_TOKEN(appsAccentStrong, 0xEDE9FE, 1, 0x4A2699, 1)
BM_TOKEN(tickInk, 0x1E0B4B, 1, 0x1E0B4B, 1)
BM_TOKEN(noticeFill, 0x000000, 0.18, 0xFFFFFF, 1)
BM_TOKEN(noticeEdge, 0xFFFFFF, 0, 0x1D1836, 0.05)

#undef BM_TOKEN

const BMAdaptiveColor& selectionHighlight() {
  // Copies the other token, so a change to highlight in the table carries over here.
  static const BMAdaptiveColor token = highlight();
  return token;
}

const BMAdaptiveColor& lilacSegment() {
  static const BMAdaptiveColor token = lilac();
  return token;
}

QColor orbInk() {
  // A plain colour rather than a pair: it is the same in both schemes.
  return rgbColor(0x2E2266);
}

const std::vector<QColor>& progressGradient() {
  // The stops carry no positions, only their order; the same colours serve both schemes.
  static const std::vector<QColor> stops = {rgbColor(0x8B6CFF), rgbColor(0xB98BEA)};
  return stops;
}

const std::vector<QColor>& flowGradient() {
  static const std::vector<QColor> stops = {rgbColor(0x8B6CFF), rgbColor(0xF28CC0), rgbColor(0xFFB27A)};
  return stops;
}

BMAdaptiveColor inkAt(double alpha) {
  // The same two colours as the ink tokens, with one alpha for both schemes.
  return {0xF1EEFF, alpha, 0x1D1836, alpha};
}
BMAdaptiveColor lineNineTenths(double alpha) {
  // The light side gets nine tenths of the alpha: 0.2 gives 0.2 on dark and 0.18 on light, the
  // values of waitingRing.
  return {0xFFFFFF, alpha, 0x1D1836, 0.9 * alpha};
}
BMAdaptiveColor lineEightTenths(double alpha) {
  // As above with eight tenths: 0.1 on dark becomes 0.08 on light.
  return {0xFFFFFF, alpha, 0x1D1836, 0.8 * alpha};
}
BMAdaptiveColor accentTint(double alpha) {
  return {0xA78BFA, alpha, 0x6A3FC8, alpha};
}
BMAdaptiveColor frost(double dark, double light) {
  // White in both schemes, so only the two alphas tell them apart.
  return {0xFFFFFF, dark, 0xFFFFFF, light};
}
BMAdaptiveColor contrastLine(double dark, double light) {
  // White on dark and black on light, so the line stands out from the ground in either scheme.
  return {0xFFFFFF, dark, 0x000000, light};
}

QPalette widgetPalette(BMScheme scheme) {
  // Solid colours only: the style draws them over nothing of ours.
  auto solid = [scheme](const BMAdaptiveColor& color, const BMAdaptiveColor& ground) {
    // Blends by the top colour's alpha and ignores the ground's, so the ground must be opaque, as
    // canvas is. Secondary ink on dark has red 241 at 0.68 over 19, which gives about 170.
    const QColor top = color.resolve(scheme), under = ground.resolve(scheme);
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + under.blueF() * (1 - a)));
  };
  // Both are opaque in either scheme and need no blending.
  const QColor window = canvas().resolve(scheme), raised = elevated().resolve(scheme);
  const QColor text = solid(ink(), canvas()), soft = solid(inkSecondary(), canvas());
  const QColor faint = solid(inkTertiary(), canvas());
  QPalette palette;
  // All three groups are filled in, so no role set here falls back to the platform's colour when a
  // window loses focus or a control is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::Base, raised);
    palette.setColor(group, QPalette::AlternateBase, window);
    palette.setColor(group, QPalette::Button, raised);
    palette.setColor(group, QPalette::ToolTipBase, raised);
    // Disabled text takes the tertiary ink, the same colour as placeholders. Tooltip text further
    // down keeps the full ink in every group.
    palette.setColor(group, QPalette::WindowText, disabled ? faint : text);
    palette.setColor(group, QPalette::Text, disabled ? faint : text);
    palette.setColor(group, QPalette::ButtonText, disabled ? faint : text);
    palette.setColor(group, QPalette::ToolTipText, text);
    palette.setColor(group, QPalette::PlaceholderText, faint);
    palette.setColor(group, QPalette::BrightText, onAccent().resolve(scheme));
    palette.setColor(group, QPalette::Highlight, solid(accent(), canvas()));
    // Pairs with Highlight above: onAccent is dark on the pale dark-scheme accent and white on the
    // deep light-scheme one, so the two have to change together.
    palette.setColor(group, QPalette::HighlightedText, onAccent().resolve(scheme));
    palette.setColor(group, QPalette::Link, accent().resolve(scheme));
    palette.setColor(group, QPalette::Mid, soft);
    palette.setColor(group, QPalette::Light, raised.lighter(110));
    palette.setColor(group, QPalette::Midlight, raised);
    palette.setColor(group, QPalette::Dark, soft);
    // The shadow token is translucent in both schemes, so it is flattened onto the canvas like the
    // inks.
    palette.setColor(group, QPalette::Shadow, solid(shadowSoft(), canvas()));
  }
  return palette;
}

}  // namespace bm::BMPalette
