/*
 * Reads and writes a DbNode as a versioned binary record. The reader branches on the leading
 * version number; the writer emits one fixed version, so both must keep the same field order.
 */
#include "engine/scene/db_node.h"

namespace Zarngen {

void ReadDbNode(std::istream& in, DbNode& node) {
    std::uint32_t r = 0;
    ReadValue(in, r);
    if (r >= 1) {
        ReadDbString(in, node.name);
        ReadDbString(in, node.kindName);
        ReadDbString(in, node.meshName);
        ReadDbString(in, node.parentName);
        ReadValue(in, node.rotation);
        ReadValue(in, node.position);
        ReadValue(in, node.scale);
    }
    if (r >= 7)
        ReadValue(in, node.flags);
    else
        node.flags = 0;
    // A list the version lacks keeps what the caller passed in, whereas flags is reset.
    if (r >= 9) ReadDbList(in, node.listE);
    if (r >= 10) {
        ReadDbList(in, node.listF);
        ReadDbList(in, node.listG);
        ReadDbList(in, node.listH);
    }
}

void WriteDbNode(std::ostream& out, const DbNode& node) {
    // Version 11 passes the thresholds 1, 7, 9 and 10 in ReadDbNode, so the full set of fields has
    // to follow.
    WriteValue(out, std::uint32_t{11});
    WriteDbString(out, node.name);
    WriteDbString(out, node.kindName);
    WriteDbString(out, node.meshName);
    WriteDbString(out, node.parentName);
    WriteValue(out, node.rotation);
    WriteValue(out, node.position);
    WriteValue(out, node.scale);
    WriteValue(out, node.flags);
    WriteDbList(out, node.listE);
    WriteDbList(out, node.listF);
    WriteDbList(out, node.listG);
    WriteDbList(out, node.listH);
}

} // namespace Zarngen
