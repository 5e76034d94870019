#pragma once

// Makes the PostgreSQL classes of the roles that need no window findable by
// name: provider, logon option, dialect helper, catalog reader. The desktop
// program adds the window roles (RegisterPostgresFormClasses).
void RegisterPostgresClasses();
