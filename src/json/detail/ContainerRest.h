// The rest of a container whose kind the caller knows, shared by skipRest
// and the path query (which keeps the kinds of its own levels).
#pragma once

#include "json/JsonReader.h"

namespace json {
namespace detail {

// As skipRest, for an innermost open container known to be an object
// (`object`) or an array; `levels` counts the containers to close, 2 when
// the current node has opened one inside it.
bool skipRestOf(JsonReader& r, bool object, int levels);

}  // namespace detail
}  // namespace json
