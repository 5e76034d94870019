#pragma once

// Makes the PostgreSQL classes of the roles only the windows use findable by
// name: the logon dialog and the table creator.
void RegisterPostgresFormClasses();
