// A control's place and size as one value, for layout assertions that print what they saw.
#pragma once

#include <ostream>

#include "platform/vcl/Controls.h"

namespace vcltest {

struct Box {
  int left, top, width, height;
  bool operator==(const Box&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.left << "," << b.top << " " << b.width << "x" << b.height << ")";
}
inline Box BoxOf(TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

}  // namespace vcltest
