/*
 * Decodes the traffic of one node, with empty text and zero bytes for absent values.
 */
#include "controlplane/records/usage_by_node.h"

#include "controlplane/records/api_fields.h"

UsageByNode UsageByNode::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "UsageByNode";
    requireObject(object, record);
    UsageByNode r;
    r.nodeId = text(object, record, "node_id").value_or(QString());
    r.hostname = text(object, record, "hostname").value_or(QString());
    r.region = text(object, record, "region").value_or(QString());
    r.bytesUp = number(object, record, "bytes_up").value_or(0);
    r.bytesDown = number(object, record, "bytes_down").value_or(0);
    // The connection count and the last-seen time are read without being stored, so a record
    // carries no hint of when the traffic occurred.
    number(object, record, "connections");
    nonEmptyDateTime(object, record, "last_seen");
    return r;
}
