/*
 * Builds a template's prototype entity on first request and returns the same one afterwards. The
 * name, template links and constructing flag are set before the recipe runs, so it can rely on
 * them.
 */
#include "platform/core/template.h"

#include "platform/core/engine.h"

namespace engine {

Template::Template(std::string templateName, Build build) : m_Build(std::move(build)) {
    name = std::move(templateName);
}

Template::~Template() = default;

Entity& Template::prototype() const {
    if (!m_Prototype) {
        m_Prototype.reset(new Entity());
        m_Prototype->name = name;
        m_Prototype->m_PrototypeOf = this;
        m_Prototype->m_SourceTemplate = this;
        m_Prototype->m_Constructing = true;
        m_Build(*m_Prototype);
    }
    return *m_Prototype;
}

}  // namespace engine
