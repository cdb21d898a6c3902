#pragma once

#include <pugixml.hpp>

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace tavro::office {

class WordFields;

// The drawing XML (a run's child) that shows the picture of a kind, "" for one blank, nothing when
// the picture cannot be read.
using PictureXml = std::function<std::optional<std::string>(const QString &kind)>;

enum class MarkerFill { Unchanged, Changed, Failed };

// Replaces the markers in every paragraph of one WordprocessingML part (body, header, footer,
// notes; text boxes are paragraphs of their own).
MarkerFill fillMarkers(pugi::xml_node root, const WordFields &fields, const PictureXml &picture);

} // namespace tavro::office
