// The program's pictures: banner, start page, toolbar strip and icons, all painted in code.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPixmap>

namespace qmr::kit {

/// The banner at the top of the toolbox, the settings dialog and the about window: 400 x 100.
QPixmap bannerPicture();

/// The workstation's start page shown while no project is open: 519 x 168. It has three
/// clickable regions that the window overlays with transparent labels, so their captions are
/// drawn at these rectangles (relative to the picture): "打开例程" (open a sample project) at
/// QRect(352, 40, 128, 32), "新建工程" (new project) at QRect(40, 120, 128, 32), "访问官网"
/// (visit web site) at QRect(224, 80, 88, 24) — each looking like a flat link/button.
QPixmap startPagePicture();

/// The strip behind the toolbar: `width` x 38, a soft gradient whose columns are all alike, so
/// it tiles and stretches horizontally without seams. A width below 1 gives a null pixmap.
QPixmap toolbarStripPicture(int width);

/// Toolbar button images, 16 x 16 (with a 32 x 32 version), for indexes 0..17: 0 new document,
/// 1 open document, 2 save current script, 3 save project, 4 open project folder, 6 decrease
/// indent, 7 increase indent, 9 find, 10 previous bookmark, 11 next bookmark, 13 debug run,
/// 14 stop debugging, 15 compile, 17 word wrap, 19 continue, 20 step over, 21 step into,
/// 22 step out, 23 pause. Indexes 5, 8, 12, 16 and 18 are separators and, like indexes
/// outside 0..23, give a null QIcon. Each icon has its own greyed disabled look.
QIcon toolbarIcon(int index);

/// Tree images, 16 x 16 (with a 32 x 32 version), for indexes 0..8: 0 folder (the project
/// and its folders), 1 library, 2 constants folder, 3 class, 4 data types folder, 5 method,
/// 6 method group, 7 constant, 8 file. Other indexes give a null QIcon.
QIcon treeIcon(int index);

/// The program icon, a feather writing an ink stroke, at 16, 32, 48, 64 and 128 px.
QIcon programIcon();

/// PNG bytes of `pixmap`; empty for a null pixmap.
QByteArray pngBytes(const QPixmap& pixmap);

}  // namespace qmr::kit
