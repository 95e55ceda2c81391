// Pictures with photo-sphere (GPano) XMP metadata for the tests: the XMP packet in its attribute
// or element form, and the packet placed where JPEG (an APP1 segment) and PNG (an iTXt chunk)
// files carry it, as cameras and stitchers write them.
#pragma once
#include <zlib.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using XmpFields = std::vector<std::pair<std::string, std::string>>;  // GPano field name, value

// An XMP packet with the GPano fields as attributes of rdf:Description (elements false) or as
// elements inside it (elements true).
inline std::string photoSphereXmp(const XmpFields& fields, bool elements) {
    std::string packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\"";
    if (elements) {
        packet += ">\n";
        for (const auto& field : fields)
            packet += "   <GPano:" + field.first + ">" + field.second + "</GPano:" + field.first + ">\n";
        packet += "  </rdf:Description>\n";
    } else {
        for (const auto& field : fields) packet += "\n   GPano:" + field.first + "=\"" + field.second + "\"";
        packet += "/>\n";
    }
    packet += " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return packet;
}

// The JPEG with the XMP packet in an APP1 segment right after its start marker.
inline std::string jpegWithXmp(const std::string& jpeg, const std::string& packet) {
    std::string payload = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + packet;
    size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// The PNG with the XMP packet in an uncompressed iTXt chunk right after its IHDR chunk.
inline std::string pngWithXmp(const std::string& png, const std::string& packet) {
    std::string data = std::string("XML:com.adobe.xmp") + '\0' + '\0' + '\0' + '\0' + '\0' + packet;
    std::string chunk;
    auto big = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk += char((value >> shift) & 0xFF);
    };
    big(uint32_t(data.size()));
    std::string typed = "iTXt" + data;
    chunk += typed;
    big(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    return png.substr(0, 33) + chunk + png.substr(33);
}

}  // namespace testsupport
