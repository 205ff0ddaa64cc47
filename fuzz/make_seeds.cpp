// Writes the seed corpus of the fuzz targets from the test building:
// <dir>/BeaconPSFDataReader/, <dir>/FingerprintDataReader/,
// <dir>/JsonConfigReader/, <dir>/InputDispatcher/ and <dir>/RawRouteJsonParser/;
// the test recording and a short walk into <dir>/SimulationDataReader/; and small hand-made
// inputs for <dir>/TableBase/, <dir>/BML_Common/ and <dir>/FingerprintXmlReader/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Utility/TarvoUtility_BML_Common.h"
#include "Utility/TarvoUtility_XmlDepth.h"
#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/RecordingFixture.h"
#include "support/RouteFixture.h"

using sitepos_test::Bytes;

namespace {

// The beacon map target reads a road byte before the file image (0: plain).
Bytes WithRoad(unsigned char road, const Bytes& image)
{
    // The road byte sits at offset 0 and the untouched image starts at offset 1, so an image of n
    // bytes gives a seed of n + 1.
    Bytes out;
    out.push_back(road);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// The input dispatcher target reads a type byte and an id-mode byte first.
Bytes WithTypeAndMode(unsigned char type, unsigned char mode, const sitepos_test::FlatBytes& buffer)
{
    // The braces list two elements, so the buffer starts at offset 2; with type 2 and mode 2 the
    // seed begins 02 02.
    Bytes out = {type, mode};
    out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

// Packed attribute records, a FixedBml image and fingerprint XML files.
bool WriteSmallFormatSeeds(const std::string& root)
{
    const std::string packed = root + "/TableBase";
    const std::string bml = root + "/BML_Common";
    const std::string xml = root + "/FingerprintXmlReader";
    // Folders that already exist are accepted, so a corpus can be written over again. Any other
    // failure throws, as no error code is passed, and nothing here catches it.
    for (const std::string& dir : {packed, bml, xml}) {
        std::filesystem::create_directories(dir);
    }
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end. The 19 characters written out and the literal's own terminator make 20.
    // "a\0" and "1\0" are separate pieces because \01 in one piece would be read as a single octal
    // escape.
    bool ok = sitepos_test::WriteTextFile(packed + "/fields", std::string("a\0" "1\0" "bc\0\0" "name\0value\0", 20));

    tarvo::BmlElement tree;
    tree.SetValue("root");
    tree.SetAttribute("id", "1");
    tarvo::BmlElement* child = new tarvo::BmlElement();
    child->SetValue("item");
    child->SetAttribute("k", "v");
    tree.AddChild(child);
    // A child with no value, attribute or child of its own puts the empty case into the image
    // beside the filled one.
    tree.AddChild(new tarvo::BmlElement());
    tarvo::WriteBmlToFile(&tree, nullptr, bml + "/tree.bml");
    // Chains as deep as an image may be, for the depth check to be reached.
    tarvo::BmlElement* chain = new tarvo::BmlElement();
    // The chain grows from the innermost element outwards, so no walk down is needed. It starts
    // with one element and each pass wraps one more around it: a limit of 4 would give 1 + 3 = 4
    // elements, exactly the limit.
    for (unsigned int level = 1; level < tarvo::kMaxFixedBmlDepth; ++level) {
        tarvo::BmlElement* parent = new tarvo::BmlElement();
        parent->AddChild(chain);
        chain = parent;
    }
    tarvo::WriteBmlToFile(chain, nullptr, bml + "/deep.bml");
    // By now this points to the outermost element; the inner ones were handed to their parents by
    // AddChild and must not be deleted here one by one.
    delete chain;

    ok &= sitepos_test::WriteTextFile(xml + "/floorlist.xml",
                                      "<floors><floor name=\"1\" desc=\"g\" number=\"1\" id=\"f1\"/></floors>");
    ok &= sitepos_test::WriteTextFile(
        xml + "/beaconlist.xml",
        "<osm><node id=\"b\" visible=\"true\" lat=\"31.2\" lon=\"121.4\"><tag k=\"IBEACON_UUID\" v=\"ABCD\"/>"
        "<tag k=\"IBEACON_MAJOR\" v=\"0001\"/><tag k=\"IBEACON_MINOR\" v=\"0002\"/><tag k=\"FLOOR\" v=\"1\"/>"
        "</node></osm>");
    // The ssid is the UUID, major and minor of the beacon list run together: ABCD, 0001 and 0002
    // give ABCD00010002. The access point list below repeats it and the id "a", so change them
    // together.
    ok &= sitepos_test::WriteTextFile(xml + "/btrss.xml",
                                      "<rss><way><node lon=\"1\" lat=\"2\" MAGC=\"3\" MACB=\"true\" type=\"t\">"
                                      "<ap id=\"a\" ssid=\"ABCD00010002\" avgPow=\"-70\"/></node></way></rss>");
    ok &= sitepos_test::WriteTextFile(xml + "/btaplist.xml",
                                      "<aps><ap id=\"a\" ssid=\"ABCD00010002\" maxholdpwd=\"-60\"/></aps>");
    std::string deep = "<?xml version=\"1.0\"?><floors>";
    // The outer floors element is the first level, so the loop adds one level fewer than the
    // limit. None is closed. The "/>" stands inside a quoted value, where a depth count that
    // ignored quotes would take it for the end of an element.
    for (unsigned int level = 1; level < tarvo::kMaxXmlDepth; ++level) {
        deep += "<floor name=\"/>\">";
    }
    ok &= sitepos_test::WriteTextFile(xml + "/deep.xml", deep);
    return ok && std::filesystem::exists(bml + "/tree.bml");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string psf = root + "/BeaconPSFDataReader";
    const std::string fpt = root + "/FingerprintDataReader";
    std::filesystem::create_directories(psf);
    std::filesystem::create_directories(fpt);

    const sitepos_test::BuildingFixture building = sitepos_test::BuildingFixture::Default();
    // Results are gathered with &=, which does not short-circuit, so one failed write does not
    // keep later seeds from being written; the exit status still becomes 1.
    bool ok = true;
    for (unsigned version = 0; version <= 2; ++version) {
        const Bytes map = sitepos_test::WriteBeaconMap(building.beaconMap, static_cast<uint16_t>(version), version == 0);
        ok &= sitepos_test::WriteFileBytes(psf + "/v" + std::to_string(version) + ".psf", WithRoad(0, map));
    }
    // A map of one beacon, encrypted: small enough for the target's
    // encrypted road, long enough to decrypt into a whole header.
    sitepos_test::BeaconMapFile small = building.beaconMap;
    // Cutting a copy down leaves the fixture's map whole. The floors are resized first, so that
    // floor 0 exists when its beacons are cut.
    small.floors.resize(1);
    small.floors[0].beacons.resize(1);
    // The order matters: the map is encrypted first and the road byte put in front afterwards,
    // because the target reads that byte in the clear to choose the road.
    ok &= sitepos_test::WriteFileBytes(
        psf + "/one_beacon.psb", WithRoad(1, sitepos_test::EncryptEnvelope(sitepos_test::WriteBeaconMap(small, 2, false))));
    ok &= sitepos_test::WriteFileBytes(fpt + "/btrssData.fpt", sitepos_test::WriteFingerprint(building.fingerprint));

    const std::string json = root + "/JsonConfigReader";
    std::filesystem::create_directories(json);
    const sitepos_test::BuildingJsonFixture files = sitepos_test::BuildingJsonFixture::Default();
    ok &= sitepos_test::WriteTextFile(json + "/device_config.json", files.deviceConfig);
    ok &= sitepos_test::WriteTextFile(json + "/check_points.json", files.checkPoints);
    ok &= sitepos_test::WriteTextFile(json + "/config_region.json", files.configRegion);
    ok &= sitepos_test::WriteTextFile(json + "/trigger.json", files.trigger);

    const std::string route = root + "/RawRouteJsonParser";
    std::filesystem::create_directories(route);
    ok &= sitepos_test::WriteTextFile(route + "/route.json", sitepos_test::RouteFixture::Default().Json());

    // Small pages keep the seed, and so the inputs grown from it, short.
    const std::string recording = root + "/SimulationDataReader";
    std::filesystem::create_directories(recording);
    sitepos_test::RecordingFile sample = sitepos_test::RecordingFile::Default();
    sample.pageSize = 512;
    ok &= sitepos_test::WriteRecording(recording + "/default.db", sample);
    // A short walk past two beacons of the test building, which the target's
    // engine knows.
    sitepos_test::RecordingFile walk;
    // One record is enough, since the target loads record 1 only.
    walk.recordCount = 1;
    walk.pageSize = 512;
    // The minor alternates 2, 3, 2, 3. The closing values run 1000, 1500, 2000, 2500 for the
    // beacons and 20 more for the sensors, so in that order the two kinds take turns: 1000, 1020,
    // 1500, 1520 and so on.
    for (int i = 0; i < 4; ++i) {
        const uint8_t minor = static_cast<uint8_t>(2 + i % 2);
        walk.ble.push_back({i + 1, 1, std::string("b"), std::string("a"), -60 - i, 0,
                            sitepos_test::Advertisement({0xAB, 0x81}, {0x00, 0x01, 0x00, minor}, 0x40), 0, 0,
                            1000 + 500 * i});
        walk.sensors.push_back({i + 1, 1, std::string("<0.5><0.25><9.75>"), 1, 0, 0, 1000 + 500 * i + 20});
    }
    ok &= sitepos_test::WriteRecording(recording + "/walk.db", walk);

    const std::string inputs = root + "/InputDispatcher";
    std::filesystem::create_directories(inputs);
    const sitepos_test::FlatBytes beacons =
        sitepos_test::BeaconBatch({{"A00000000001FFFF", -60, 1000}, {"0215AB8100010002C5", -90, 1001}});
    const sitepos_test::FlatBytes motion = sitepos_test::MotionBatch({{1000, 0.5f, 0.25f, 9.75f}, {1016, 0, 0, 9.8f}});
    ok &= sitepos_test::WriteFileBytes(inputs + "/beacons", WithTypeAndMode(2, 2, beacons));
    // One motion batch serves four type bytes; 2 is left to the beacons above and 0 to the result
    // tables below. to_string turns the type into digits, as in motion3, where appending the byte
    // itself would add a control character.
    for (unsigned char type : {1, 3, 4, 5}) {
        ok &= sitepos_test::WriteFileBytes(inputs + "/motion" + std::to_string(type), WithTypeAndMode(type, 0, motion));
    }
    ok &= sitepos_test::WriteFileBytes(inputs + "/result", WithTypeAndMode(0, 0, sitepos_test::ResultTable()));
    ok &= sitepos_test::WriteFileBytes(inputs + "/small_result", WithTypeAndMode(0, 0, sitepos_test::ResultTable(4, 3)));
    ok &= WriteSmallFormatSeeds(root);
    return ok ? 0 : 1;
}
