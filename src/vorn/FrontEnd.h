// What a controller tells the front end.
#pragma once

namespace NSVORN {
class VornBase;
} // namespace NSVORN

namespace vorn {

/// Makes the front end forget a controller that is going away: a caller may delete the very
/// controller that the front end would use next.
void leaveFrontEnd(const NSVORN::VornBase* controller);

} // namespace vorn
