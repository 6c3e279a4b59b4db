// Validation: the strict read loop over the whole input, names passed
// without being captured.
#include "detail/StrictReadLoop.h"
#include "json/JsonReader.h"

namespace json {

bool JsonReader::validate() {
    options |= JSON_READ_STRICT;
    detail::StrictNames pass{nullptr, 0, -1};
    while (detail::strictStep(*this, &pass)) {
    }
    return nodeType == JSON_NODE_END_DOCUMENT && lastError == 0;
}

}  // namespace json
