#pragma once

#include <QString>

#include "model/PageNotice.h"

namespace bm {

// The sentence a page shows for the scan model's notice.
QString pageNoticeText(const PageNotice& notice);

}  // namespace bm
