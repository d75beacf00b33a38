// The toolbox window.
#include "app/Toolbox.h"

#include <QCoreApplication>
#include <QTimer>

#include "kit/Artwork.h"
#include "settings/AppState.h"

namespace qmr {

Toolbox::Toolbox(AppState& state, DialogService& dialogs)
    : kit::KitWindow(nullptr, QStringLiteral("QMR开发工具箱"), std::nullopt, 200, 400, false),
      state_(state), dialogs_(dialogs) {
    kit::nameControl(this, QStringLiteral("QMR开发工具箱"));
    AttachSkin(kit::backgroundColour(),
               kit::kCaptionIcon | kit::kCaptionTitle | kit::kCaptionClose | kit::kCaptionMinimise);
    kit::createPicture(this, -110, 32, 420, 100, kit::pngBytes(kit::bannerPicture()));
}

Toolbox::~Toolbox() {
    // The program ends with its toolbox.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

}  // namespace qmr
