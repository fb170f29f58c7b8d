#pragma once
// Windows that fit the screen they open on. A window larger than the screen's available
// area (its size less the panels and docks) is made as large as the area allows, and
// every window is placed inside the area once the window manager has framed it: before
// it is shown, the frame around it is not known.
#include <QMargins>
#include <QRect>
#include <QSize>

class QScrollArea;
class QString;
class QWidget;

namespace corvane {

// The size a window whose contents want `wanted` gets inside `available` with `frame`
// around it: `wanted`, each side cut to what the area leaves.
QSize SizeWithin(const QSize& wanted, const QRect& available, const QMargins& frame);

// Where a frame of `frame` goes so that it lies inside `available`: moved in as little
// as it must (a frame larger than the area keeps its top-left corner inside). With
// `bottom`, it goes to the area's bottom edge first.
QRect PlaceWithin(const QRect& frame, const QRect& available, bool bottom = false);

// A scroll area without a frame around `contents`, for a window whose contents scroll
// where the screen is smaller than they are; it is no stop for Tab (its controls are).
// `resizable`: the contents take the area's whole inside where it is larger than they need.
QScrollArea* ScrollingArea(QWidget* parent, QWidget* contents, const QString& name, bool resizable = false);

// Once `window` is shown and framed, moves it (and, when it can be resized, shrinks
// it) so that its frame lies inside its screen's available area; `bottom` puts it at
// the bottom edge. Runs once, at the first show.
void KeepInsideScreen(QWidget* window, bool bottom = false);

}  // namespace corvane
